#include "storage/Kavra.h"
#include "ui_Login.h"
#include "net/HttpClient.h"
