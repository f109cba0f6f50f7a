// The highest folder may include every other one.
#include "transcript/CJyxMakeDlg.h"
#include "app/Database.h"
