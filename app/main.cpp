#include "app/KAVOApp.h"

wxIMPLEMENT_APP(KAVOApp);
