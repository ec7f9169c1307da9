#pragma once

class TGuide;
class TGuideList;

// Writes the organisation's own values from the student-records database into the "local" attributes of the
// items a guide already has; items are never added or removed. The guide's SQL runs read-only.
// True when the guide was filled (and marked changed); false when it was skipped: no SQL for the configured
// product version, no connection, no rows, or no local columns.
bool FillFromDatabase(TGuide* guide);

// Fills every guide of the list in order, logging " - Ok" or " - Пропущен" per guide in a process log. An
// error stops at its guide and reaches the caller after the log is finished; what was written stays.
void FillAllFromDatabase(TGuideList* guides);
