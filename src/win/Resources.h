#pragma once
// Resource ids shared by the programs' resource scripts and code.
#define IDI_PROGRAM 1
#define IDB_LOGO 100
#define IDI_TRAY_FIRST 110 // tray animation frames 110..115
#define IDI_TRAY_COUNT 6
#define IDI_REG_FIRST 120 // the registry browser's pictures 120..123: computer, key, selected key, value
#define IDI_REG_COUNT 4
#define IDI_BAR_FIRST 124 // the browser toolbar's pictures 124..126: refresh, import, go to
#define IDI_BAR_COUNT 3
