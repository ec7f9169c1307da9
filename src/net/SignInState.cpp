/*
 * Holds the run's one sign-in state, made on first use.
 */
#include "net/SignInState.h"

TSignInState& TSignInState::Instance()
{
    static TSignInState state;
    return state;
}

void TSignInState::Reset()
{
    Authorized = false;
    SessionCookies.clear();
}
