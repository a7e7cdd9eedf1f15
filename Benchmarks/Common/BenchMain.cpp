// The main of the programs that print no summary of their own: the shared reporter, so that
// a benchmark that skips itself fails the run there too.
#include "Common/RunRecorder.h"

int main(int argc, char** argv)
{
    RunRecorder recorder;
    return RunBenchmarks(argc, argv, recorder);
}
