#include "transcript/CJyxMakeDlg.h"
