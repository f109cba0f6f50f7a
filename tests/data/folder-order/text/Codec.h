// A lower folder reaching up: reported.
#include "text/Codec.h"
#include "ui/FramedDialog.h"
  #  include "transcript/CJyxMakeDlg.h" // indented, still an include
// #include "records/Commented.h" in a comment is no include
