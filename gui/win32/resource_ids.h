// Resource ids of the Windows front, shared by inilifter.rc and the C++
// code. The control ids are those of app/dialog/dialog_template.h.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_UPGRADE_DIALOG 102
#define IDD_BUSY_WINDOW 103
#define IDD_RESULT_WINDOW 104
#define IDD_TEXT_WINDOW 105
#define IDD_PREVIEW_WINDOW 106
#define IDD_QUESTION_WINDOW 107
#define IDR_MAINFRAME 128
