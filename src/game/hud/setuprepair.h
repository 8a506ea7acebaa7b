// The set-up and repair screen before a stage when a service is due.
#pragma once

int IsServiceDue();
int SetupRepairUpdate();
int SetupRepairDisplay();
