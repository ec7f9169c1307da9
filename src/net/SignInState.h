#pragma once

#include <QStringList>

// The sign-in with the reporting server, kept for the whole run: one successful sign-in serves every later
// request, which carries its cookies.
class TSignInState
{
public:
    static TSignInState& Instance();

    // False at start; false again at the start of every sign-in attempt, true only after a successful one.
    bool Authorized = false;
    // The cookies of the successful sign-in, one "name=value" line each.
    QStringList SessionCookies;

    // Back to the state at start (tests).
    void Reset();
};
