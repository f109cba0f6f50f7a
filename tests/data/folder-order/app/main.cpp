// The program's top may include anything.
#include "records/CJyxReachDlg.h"
