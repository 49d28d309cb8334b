// Entry of vexa-reports. The command line is read before any toolkit starts, so that a usage
// error is told the same with a display or without one. --batch and --help make a console
// program that never touches the windowing toolkit (it runs where there is no display);
// otherwise the windowed program, whose GTK options GTK takes from the arguments itself.

#include "app/KAVOApp.h"
#include "app/batchOptions.h"
#include "app/batchRun.h"

wxIMPLEMENT_APP_NO_MAIN(KAVOApp);

int main(int argc, char** argv)
{
    BatchOptions options;
    if (!ReadCommandLine(argc, argv, &options))
        return kBatchUsage;
    if (options.action == BatchOptions::Action::Windows)
        return wxEntry(argc, argv);
    return RunConsole(options, argv[0]);
}
