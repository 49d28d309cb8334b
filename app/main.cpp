// Entry of vexa-reports. With --batch or --help it is a console program that never touches
// the windowing toolkit (it runs where there is no display); otherwise the windowed program.

#include "app/KAVOApp.h"
#include "app/batchOptions.h"
#include "app/batchRun.h"

wxIMPLEMENT_APP_NO_MAIN(KAVOApp);

int main(int argc, char** argv)
{
    if (WantsConsole(argc, argv))
        return RunConsole(argc, argv);
    return wxEntry(argc, argv);
}
