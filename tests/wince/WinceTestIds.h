#pragma once
// Resource ids of the wince tests' own menus.
#define IDM_TEST_LOGON 300      // "Log on" and a pop-up "&Menu" of four entries
#define IDM_TEST_GRAYED 301     // "Save", a grayed "Later", "Third"
#define IDM_TEST_MISSING 399    // no such resource
