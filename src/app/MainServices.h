#pragma once

class TTallixFile;
class TReport;
class IReportWindow;

// What the model asks of the main window. The main window installs itself at start-up; without it
// (tests, tools) the calls do nothing.
class IMainServices
{
public:
    virtual ~IMainServices() = default;
    virtual void RefreshTree() = 0;
    virtual void RefreshReportWindows(TTallixFile* package) = 0;
    virtual IReportWindow* FindReportWindow(const TReport* report) = 0;
};

void SetMainServices(IMainServices* services);
IMainServices* MainServices();
