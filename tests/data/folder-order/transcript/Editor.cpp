#include "records/CJyxReachDlg.h"
