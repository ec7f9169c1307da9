/*
 * Holds one process-wide services pointer that it does not own; it is null until SetMainServices
 * installs one.
 */
#include "app/MainServices.h"

namespace {
IMainServices* g_services = nullptr;
}

void SetMainServices(IMainServices* services)
{
    g_services = services;
}

IMainServices* MainServices()
{
    return g_services;
}
