#pragma once

// The report's view of its open validation window.
class IValidationWindow
{
public:
    virtual ~IValidationWindow() = default;
    // Shows the report's current rows and result again.
    virtual void RefreshView() = 0;
    // Closes the window; the report is going away.
    virtual void CloseWindow() = 0;
};
