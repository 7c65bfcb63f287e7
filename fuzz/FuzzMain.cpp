// The fuzz program: feeds mutated and truncated inputs, grown from real documents, to every
// reader of outside input and checks each outcome against expat or a reference model.
//
//   tarvel_fuzz [--target NAME[,NAME...]] [--inputs N|NAME=N[,...]] [--seconds S] [--seed N]
//               [--seeds PATH]... [--out DIR] [--temp DIR] [--time-bound MS]
//               [--known tolerate|find] [--max-failures N] [--verbose]
//   tarvel_fuzz --replay FILE [--target NAME] [--known tolerate|find]
//   (--dump-seeds DIR writes the seed documents there as well)
//
// Targets: pull, file, compressed, base64, stream, downlink (all by default). Every run
// prints its seed; the same seed and options give the same inputs. A failing input is
// written to DIR as <target>-s<seed>-n<index>.in and can be run again with --replay. A crash
// or an input that runs longer than the time bound ends the program with exit code 3 or 4
// after its input was written. Exit code 1 means some input failed, 0 that none did.
#include "fuzz/Fuzz.h"
#include "fuzz/Mutator.h"
#include "fuzz/Seeds.h"
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <exception>
#include <memory>

#ifndef TARVEL_SOURCE_DIR
// The build may define this. The fallback only keeps the file compiling, and main reads the macro
// only when no --seeds was given.
#define TARVEL_SOURCE_DIR ""
#endif

namespace
{

// ParseOptions fills this from the command line. Then main adds the defaults that depend on the
// run: the seed, the target list and the seed paths.
struct Options
{
    std::vector<std::string> targets;
    // Zero or less lifts the count limit, so a target then stops only on --seconds or on too many
    // failures.
    long long inputs = 100000;
    std::map<std::string, long long> inputsOf;    // per target, from --inputs NAME=N,...
    // Zero means no time limit. The budget is for each target, not for the whole run.
    double seconds = 0;
    uint64_t seed = 0;
    // Tells a given seed of 0 from no seed at all.
    bool seedGiven = false;
    std::vector<std::wstring> seedPaths;
    std::wstring out;
    std::wstring temp;
    DWORD timeBound = 60000;
    bool tolerateKnown = true;
    // Counted for each target on its own; known faults do not add to it.
    int maxFailures = 20;
    bool verbose = false;
    std::wstring replay;
    std::wstring dumpSeeds;
};

// What the watchdog needs to report the input that is running when the program dies.
struct Current
{
    // Guards the fields that change while the watchdog runs: target, index, input, started,
    // running and scratch. The crash fields are written without it and announced by crashEvent.
    CRITICAL_SECTION lock;
    const char* target = "";
    long long index = -1;
    // Borrowed, not copied: it points at a Blob on the stack of RunTarget or Replay, which must
    // stay unchanged until End.
    const Blob* input = NULL;
    ULONGLONG started = 0;
    bool running = false;
    uint64_t seed = 0;
    // Set before the watchdog thread starts and not changed after, so it is read without the lock.
    std::wstring outFolder;
    std::wstring scratch;       // removed on the way out, also after a crash
    DWORD timeBound = 60000;
    HANDLE crashEvent = NULL;
    volatile LONG crashCode = 0;
    void* volatile crashAddress = NULL;
    const char* crashKind = "crash";
};

// Global because the crash filter, the signal handler and the terminate handler have fixed
// signatures and can be handed no context.
Current gCurrent;

// Seed 7 and index 42 of target pull give pull-s7-n42.in. Replay takes the target's name from the
// part before the first '-', so a change of this form must be matched there.
std::wstring FailurePath(const char* target, long long index)
{
    wchar_t name[160];
    swprintf(name, 160, L"%hs-s%llu-n%lld.in", target, (unsigned long long)gCurrent.seed, index);
    return gCurrent.outFolder + L"\\" + name;
}

// Called by RunTarget for a failed verdict and by the watchdog for a crash or a hang. Making the
// folder again when it already exists does no harm.
std::wstring SaveFailure(const char* target, long long index, const Blob& input)
{
    CreateDirectoryW(gCurrent.outFolder.c_str(), NULL);
    std::wstring path = FailurePath(target, index);
    WriteFileBytes(path, input);
    return path;
}

// Runs on a thread of its own: reports a crash that the filter handed over, or an input that
// ran past the bound, writes that input and ends the program.
DWORD WINAPI Watchdog(LPVOID)
{
    for (;;)
    {
        // The timeout doubles as the polling interval for hangs: a crash wakes the thread at once,
        // an overlong input is noticed about 100 ms after it passes the bound.
        DWORD waited = WaitForSingleObject(gCurrent.crashEvent, 100);
        EnterCriticalSection(&gCurrent.lock);
        bool crashed = waited == WAIT_OBJECT_0;
        // A crash wins over a hang, so an input that crashes late is still reported as a crash.
        // Between End and the next Begin running is false and no time counts.
        bool hung = !crashed && gCurrent.running && GetTickCount64() - gCurrent.started > gCurrent.timeBound;
        if (!crashed && !hung)
        {
            LeaveCriticalSection(&gCurrent.lock);
            continue;
        }
        // The lock is kept from here to the end of the process. If the slow input finishes now
        // after all, its thread blocks in End, so the Blob is not destroyed while it is being
        // written. The input is NULL when the program dies before the first Begin, for example
        // while seeds load.
        std::wstring path = gCurrent.input != NULL ? SaveFailure(gCurrent.target, gCurrent.index, *gCurrent.input) : L"";
        if (crashed)
            printf("\nCRASH (%s) in %s at input %lld: code 0x%08lX at %p; input written to %s\n", gCurrent.crashKind,
                   gCurrent.target, gCurrent.index, (unsigned long)gCurrent.crashCode, gCurrent.crashAddress,
                   Narrow(path).c_str());
        else
            printf("\nHANG in %s at input %lld: more than %lu ms; input written to %s\n", gCurrent.target, gCurrent.index,
                   (unsigned long)gCurrent.timeBound, Narrow(path).c_str());
        fflush(stdout);
        // The scratch folder has to go here, since TerminateProcess runs no destructors and main
        // never gets to its own clean-up.
        if (!gCurrent.scratch.empty())
            TempDir::RemoveTree(gCurrent.scratch);
        TerminateProcess(GetCurrentProcess(), crashed ? 3 : 4);
    }
}

// Runs on the crashed thread, which may have hardly any stack left, so it only notes the code and
// address and wakes the watchdog. The endless sleep keeps that thread's stack, and with it the
// current input, in place until the watchdog ends the process.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info)
{
    gCurrent.crashCode = (LONG)info->ExceptionRecord->ExceptionCode;
    gCurrent.crashAddress = info->ExceptionRecord->ExceptionAddress;
    SetEvent(gCurrent.crashEvent);
    Sleep(INFINITE);
    // Not reached; it only satisfies the signature.
    return EXCEPTION_EXECUTE_HANDLER;
}

// The way out for deaths that bring no exception record. Code and address keep their initial
// values, so the report shows code 0x00000000 and is told apart by its kind. It must not return:
// the runtime would end the process before the input was written.
void Abnormal(const char* kind)
{
    gCurrent.crashKind = kind;
    SetEvent(gCurrent.crashEvent);
    Sleep(INFINITE);
}

void OnAbort(int)
{
    Abnormal("abort");
}

void OnTerminate()
{
    Abnormal("uncaught exception");
}

// Sets all fields under one lock, so the watchdog cannot pair a new input with the start time of
// the old one. Each call needs an End once the target returns.
void Begin(const char* target, long long index, const Blob* input)
{
    EnterCriticalSection(&gCurrent.lock);
    gCurrent.target = target;
    gCurrent.index = index;
    gCurrent.input = input;
    gCurrent.started = GetTickCount64();
    gCurrent.running = true;
    LeaveCriticalSection(&gCurrent.lock);
}

// Stops only the hang clock. Time spent afterwards on saving, printing or making the next input is
// not held against the bound.
void End()
{
    EnterCriticalSection(&gCurrent.lock);
    gCurrent.running = false;
    LeaveCriticalSection(&gCurrent.lock);
}

std::wstring WideArg(const char* text)
{
    return Widen(text);
}

// Returns false after printing a message for an unknown option or a bad --known mode; main turns
// that into exit code 2. A missing value exits with 2 from inside the lambda.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; i++)
    {
        std::string a = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own i++ then steps past it.
        // Whatever follows is taken as the value, even if it looks like an option.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc)
            {
                fprintf(stderr, "fuzz: %s needs a value\n", name);
                exit(2);
            }
            return argv[++i];
        };
        if (a == "--target")
        {
            std::string list = value("--target");
            size_t start = 0;
            // Empty names are dropped, so "pull,,file" gives pull and file. For "pull,file" start
            // goes 0, 5, 10 and the loop ends, as 10 is past the size of 9.
            while (start <= list.size())
            {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos)
                    comma = list.size();
                if (comma > start)
                    o.targets.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        }
        else if (a == "--inputs")
        {
            std::string list = value("--inputs");
            for (size_t start = 0; start < list.size();)
            {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos)
                    comma = list.size();
                // An item without '=' sets the general count, one with '=' the count for that
                // target: "5000,pull=200" gives pull 200 inputs and the others 5000. If a name
                // comes twice, the last one holds.
                std::string item = list.substr(start, comma - start);
                size_t eq = item.find('=');
                if (eq == std::string::npos)
                    o.inputs = atoll(item.c_str());
                else
                    o.inputsOf[item.substr(0, eq)] = atoll(item.c_str() + eq + 1);
                start = comma + 1;
            }
        }
        else if (a == "--seconds")
            o.seconds = atof(value("--seconds"));
        else if (a == "--seed")
        {
            // Base 0 lets the seed be given in decimal or, with 0x in front, in hexadecimal.
            o.seed = strtoull(value("--seed"), NULL, 0);
            o.seedGiven = true;
        }
        else if (a == "--seeds")
            o.seedPaths.push_back(WideArg(value("--seeds")));
        else if (a == "--out")
            o.out = WideArg(value("--out"));
        else if (a == "--temp")
            o.temp = WideArg(value("--temp"));
        else if (a == "--time-bound")
            o.timeBound = (DWORD)atol(value("--time-bound"));
        else if (a == "--known")
        {
            std::string mode = value("--known");
            if (mode != "tolerate" && mode != "find")
            {
                fprintf(stderr, "fuzz: --known takes tolerate or find\n");
                return false;
            }
            o.tolerateKnown = mode == "tolerate";
        }
        else if (a == "--max-failures")
            o.maxFailures = atoi(value("--max-failures"));
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--replay")
            o.replay = WideArg(value("--replay"));
        else if (a == "--dump-seeds")
            o.dumpSeeds = WideArg(value("--dump-seeds"));
        else
        {
            fprintf(stderr, "fuzz: unknown option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The caller owns the new target. NULL means the name is unknown; both callers check for it before
// use.
FuzzTarget* MakeTarget(const std::string& name)
{
    if (name == "pull")
        return MakePullTarget();
    if (name == "file")
        return MakeFileTarget();
    if (name == "compressed")
        return MakeCompressedTarget();
    if (name == "base64")
        return MakeBase64Target();
    if (name == "stream")
        return MakeStreamTarget();
    if (name == "downlink")
        return MakeDownlinkTarget();
    return NULL;
}

void PrintTally(const FuzzTarget& target)
{
    for (const auto& c : target.tally.counts)
        printf("    %-40s %lld\n", c.first.c_str(), c.second);
}

// The inputs a target's seeds give, mutated; a few of the passing ones join the pool that
// later inputs grow from, so that changes pile up while the documents stay mostly readable.
class InputSource
{
public:
    // m_mutator is built from m_rng, so m_rng must stay declared before it. The target must
    // already be prepared, as its seeds and dictionary are copied here.
    InputSource(FuzzTarget& target, uint64_t seed)
        : m_target(target), m_rng(seed), m_mutator(m_rng)
    {
        m_seeds = target.Seeds();
        m_rare = target.RareSeeds();
        std::vector<Blob> dictionary = XmlDictionary();
        std::vector<Blob> own = target.Dictionary();
        dictionary.insert(dictionary.end(), own.begin(), own.end());
        // A wide target is mutated as text, so its seeds and dictionary are decoded once here
        // rather than for each input. Its m_dictionary stays empty.
        if (target.IsWide())
        {
            for (const Blob& s : m_seeds)
                m_textSeeds.push_back(FromUtf16Bytes(s));
            for (const Blob& d : dictionary)
                m_textDictionary.push_back(DecodeSeedText(d));
        }
        else
            m_dictionary = dictionary;
    }

    Blob Next(long long index)
    {
        Blob input = Make(index);
        // The limit is rounded down to an even number so that cutting cannot split a UTF-16 unit:
        // 65535 becomes 65534. Seeds passed on as they are get cut as well.
        size_t limit = m_target.MaxInput() & ~(size_t)1;
        if (input.size() > limit)
            input.resize(limit);
        return input;
    }

    // With 5 seeds and 2 rare ones, indexes 0 to 4 give the seeds, 5 and 6 the rare ones, and 7
    // onwards mutations. From there m_seeds must not be empty, as it is the fallback base. Choices
    // are drawn from m_rng, which Passed draws from too, so an input can depend on the verdicts
    // before it and not on its index alone.
    Blob Make(long long index)
    {
        // The seeds themselves come first, as they are.
        if (index < (long long)m_seeds.size())
            return m_seeds[(size_t)index];
        if (index < (long long)(m_seeds.size() + m_rare.size()))
            return m_rare[(size_t)index - m_seeds.size()];
        const Blob* base;
        m_fromRare = false;
        // Rare seeds are bases for about one mutated input in 2000. Of the rest, about a quarter
        // grow from the pool, once it has something in it, and the others from plain seeds.
        if (!m_rare.empty() && m_rng.OneIn(2000))
        {
            base = &m_rare[m_rng.Below(m_rare.size())];
            m_fromRare = true;
        }
        else if (!m_pool.empty() && m_rng.OneIn(4))
            base = &m_pool[m_rng.Below(m_pool.size())];
        else
            base = &m_seeds[m_rng.Below(m_seeds.size())];
        if (m_target.IsWide())
            return ToUtf16Bytes(m_mutator.MutateText(FromUtf16Bytes(*base), m_textSeeds, m_textDictionary));
        return m_mutator.MutateBytes(*base, m_seeds, m_dictionary);
    }

    // Large and costly inputs stay out of the pool, or they would slow every later run.
    void Passed(const Blob& input)
    {
        // The size limit is 262144 bytes. Of the inputs that get past the first two tests about
        // one in 16 is kept.
        if (input.size() > (256u << 10) || m_fromRare || !m_rng.OneIn(16))
            return;
        // Once 256 inputs are held, a new one replaces one picked at random, so memory stays
        // bounded and the pool keeps changing.
        if (m_pool.size() < 256)
            m_pool.push_back(input);
        else
            m_pool[m_rng.Below(m_pool.size())] = input;
    }

private:
    FuzzTarget& m_target;
    Rng m_rng;
    Mutator m_mutator;
    std::vector<Blob> m_seeds;
    std::vector<Blob> m_rare;
    std::vector<Blob> m_dictionary;
    std::vector<Text> m_textSeeds;
    std::vector<Text> m_textDictionary;
    std::vector<Blob> m_pool;
    // Set by Make and read by Passed, so Passed must be called for an input before the next one is
    // made.
    bool m_fromRare = false;
};

struct RunFigures
{
    long long inputs = 0;
    long long failures = 0;
    long long known = 0;
    double seconds = 0;
};

// Makes, runs and judges inputs one by one until the count, the time or the failure limit is
// reached. The target must be prepared, and the caller calls Finish afterwards.
RunFigures RunTarget(FuzzTarget& target, const Options& o, uint64_t seed)
{
    RunFigures figures;
    InputSource source(target, seed);
    std::map<std::string, long long> firstKnown;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // A count given for this target by name beats the general one, also when it is zero or less
    // and so lifts the limit.
    auto own = o.inputsOf.find(target.Name());
    long long limit = own != o.inputsOf.end() ? own->second : o.inputs;
    for (long long i = 0; limit <= 0 || i < limit; i++)
    {
        // The clock is read only at every 64th input, so a run can go past its time by up to 63
        // inputs.
        if (o.seconds > 0 && (i & 63) == 0)
        {
            QueryPerformanceCounter(&now);
            if ((double)(now.QuadPart - start.QuadPart) / frequency.QuadPart >= o.seconds)
                break;
        }
        Blob input = source.Next(i);
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        // Placed after Next, so that the time bound covers the target's work and not the mutation.
        Begin(target.Name(), i, &input);
        Verdict verdict = target.Run(input);
        End();
        QueryPerformanceCounter(&after);
        figures.inputs++;
        double took = (double)(after.QuadPart - before.QuadPart) / frequency.QuadPart;
        if (o.verbose && took > 0.05)
            printf("  %s: input %lld of %zu bytes took %.3f s\n", target.Name(), i, input.size(), took);
        if (verdict.kind == Verdict::Pass)
            source.Passed(input);
        else if (verdict.kind == Verdict::Known)
        {
            figures.known++;
            target.tally.Add(("known: " + verdict.what).c_str());
            // Each known fault is announced once per target run; repeats show only in the tally.
            // The i + 1 is how many inputs it took to show it.
            if (firstKnown.find(verdict.what) == firstKnown.end())
            {
                firstKnown[verdict.what] = i + 1;
                printf("  %s: known fault \"%s\" first shown by input %lld\n", target.Name(), verdict.what.c_str(), i + 1);
            }
        }
        else
        {
            figures.failures++;
            std::wstring path = SaveFailure(target.Name(), i, input);
            printf("  FAIL %s input %lld: %s\n    written to %s\n", target.Name(), i, verdict.what.c_str(),
                   Narrow(path).c_str());
            fflush(stdout);
            // Tested only after a failure, so a limit of 0 stops at the first failure, just as 1
            // does.
            if (figures.failures >= o.maxFailures)
                break;
        }
        if (o.verbose && (i + 1) % 10000 == 0)
        {
            QueryPerformanceCounter(&now);
            printf("  %s: %lld inputs, %.1f s\n", target.Name(), i + 1,
                   (double)(now.QuadPart - start.QuadPart) / frequency.QuadPart);
            fflush(stdout);
        }
    }
    QueryPerformanceCounter(&now);
    figures.seconds = (double)(now.QuadPart - start.QuadPart) / frequency.QuadPart;
    return figures;
}

// Runs one saved input and returns the exit code: 0 for a pass or a known fault, 1 for a failure,
// 2 if the file, the target or its preparation is not to be had.
int Replay(const Options& o, FuzzContext& context)
{
    Blob input;
    if (!ReadFileBytes(o.replay, input))
    {
        fprintf(stderr, "fuzz: cannot read %s\n", Narrow(o.replay).c_str());
        return 2;
    }
    std::string name;
    // Only the first --target counts here. Without one the file name decides: out\pull-s7-n42.in
    // gives pull. A name with no '-' is used whole.
    if (!o.targets.empty())
        name = o.targets[0];
    else
    {
        size_t slash = o.replay.find_last_of(L"\\/");
        std::string file = Narrow(slash == std::wstring::npos ? o.replay : o.replay.substr(slash + 1));
        name = file.substr(0, file.find('-'));
    }
    std::unique_ptr<FuzzTarget> target(MakeTarget(name));
    if (!target)
    {
        fprintf(stderr, "fuzz: no target %s (give --target)\n", name.c_str());
        return 2;
    }
    if (!target->Prepare(context))
        return 2;
    // Puts the replay under the watchdog too. A crash or hang is saved again, with index 0 and
    // this run's seed in its name.
    Begin(target->Name(), 0, &input);
    Verdict verdict = target->Run(input);
    End();
    target->Finish();
    // Indexed by verdict.kind, so the order must follow the values of that enumeration.
    const char* kinds[] = { "pass", "FAIL", "known fault" };
    printf("%s: %s%s%s\n", target->Name(), kinds[verdict.kind], verdict.what.empty() ? "" : ": ", verdict.what.c_str());
    PrintTally(*target);
    return verdict.kind == Verdict::Fail ? 1 : 0;
}

}

int main(int argc, char** argv)
{
    // Keeps Windows from opening error boxes, which would leave an unattended run waiting for a
    // click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    Options o;
    if (!ParseOptions(argc, argv, o))
        return 2;
    if (!o.seedGiven)
    {
        // The process id goes into the upper half, so two runs started at the same moment still
        // get different seeds.
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        o.seed = (uint64_t)t.QuadPart ^ ((uint64_t)GetCurrentProcessId() << 32);
    }
    // Left alone for a replay, where an empty list tells Replay to go by the file name.
    if (o.replay.empty() && (o.targets.empty() || (o.targets.size() == 1 && o.targets[0] == "all")))
        o.targets = { "pull", "file", "compressed", "base64", "stream", "downlink" };

    // The lock, the event and the output folder must be ready before the handlers and the watchdog
    // below, which use them from their first moment.
    InitializeCriticalSection(&gCurrent.lock);
    gCurrent.seed = o.seed;
    gCurrent.timeBound = o.timeBound;
    // Auto-reset and not signalled at first.
    gCurrent.crashEvent = CreateEventW(NULL, FALSE, FALSE, NULL);
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    gCurrent.outFolder = !o.out.empty() ? o.out : std::wstring(cwd) + L"\\fuzz-failures";
    SetUnhandledExceptionFilter(CrashFilter);
    signal(SIGABRT, OnAbort);
    std::set_terminate(OnTerminate);
    // Some stack stays for the filter after an overflow.
    ULONG guarantee = 64 * 1024;
    // Holds only for the calling thread, which is the one that runs the targets.
    SetThreadStackGuarantee(&guarantee);
    // Closing the handle does not stop the thread; it runs until the process ends.
    CloseHandle(CreateThread(NULL, 0, Watchdog, NULL, 0, NULL));

    FuzzContext context;
    context.known.tolerate = o.tolerateKnown;
    context.verbose = o.verbose;
    context.replay = !o.replay.empty();
    wchar_t tempRoot[MAX_PATH];
    GetTempPathW(MAX_PATH, tempRoot);
    std::wstring base = !o.temp.empty() ? o.temp : std::wstring(tempRoot);
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/')
        base += L"\\";
    wchar_t unique[64];
    swprintf(unique, 64, L"tarvel-fuzz-%lu-%llu", (unsigned long)GetCurrentProcessId(), (unsigned long long)GetTickCount64());
    context.scratch = base + unique;
    // Fails if the folder already exists, so a run cannot share its scratch folder with another.
    if (!CreateDirectoryW(context.scratch.c_str(), NULL))
    {
        fprintf(stderr, "fuzz: cannot make %s\n", Narrow(context.scratch).c_str());
        return 2;
    }
    // The watchdog is already running, hence the lock. From here on a crash also removes the
    // folder.
    EnterCriticalSection(&gCurrent.lock);
    gCurrent.scratch = context.scratch;
    LeaveCriticalSection(&gCurrent.lock);

    if (o.seedPaths.empty())
    {
        // The seeds of the source tree this program was built from.
        std::wstring source = L"Z:" + Widen(TARVEL_SOURCE_DIR);
        o.seedPaths.push_back(source + L"/fuzz/seeds");
        o.seedPaths.push_back(source + L"/tests/server/demo_data.xml");
    }
    for (const std::wstring& path : o.seedPaths)
        LoadSeeds(path, context.seeds);
    GenerateSeeds(context);

    int result = 0;
    if (!o.dumpSeeds.empty())
    {
        // Seed names can hold a '/', as in file/markup-*, which becomes '_' so that the files all
        // land in one folder. The run or replay still follows.
        CreateDirectoryW(o.dumpSeeds.c_str(), NULL);
        for (const Seed& seed : context.seeds)
        {
            std::wstring name = Widen(seed.name);
            for (wchar_t& c : name)
                if (c == L'/')
                    c = L'_';
            WriteFileBytes(o.dumpSeeds + L"\\" + name, seed.bytes);
        }
    }
    if (!o.replay.empty())
        result = Replay(o, context);
    else
    {
        std::string budget = o.seconds > 0 ? std::to_string(o.seconds) + " s per target"
                                           : std::to_string(o.inputs) + " inputs per target";
        for (const auto& own : o.inputsOf)
            budget += ", " + own.first + " " + std::to_string(own.second);
        printf("tarvel_fuzz: seed %llu, %s, known faults %s, time bound %lu ms, %zu seed documents\n",
               (unsigned long long)o.seed, budget.c_str(), o.tolerateKnown ? "tolerated" : "reported",
               (unsigned long)o.timeBound, context.seeds.size());
        fflush(stdout);
        long long totalFailures = 0;
        for (size_t t = 0; t < o.targets.size(); t++)
        {
            std::unique_ptr<FuzzTarget> target(MakeTarget(o.targets[t]));
            if (!target)
            {
                fprintf(stderr, "fuzz: no target %s\n", o.targets[t].c_str());
                result = 2;
                continue;
            }
            if (!target->Prepare(context))
            {
                printf("%s: could not be prepared\n", target->Name());
                result = 2;
                continue;
            }
            // Each target has its own stream of inputs, so that one can be run alone.
            uint64_t seed = o.seed ^ HashBytes(target->Name());
            RunFigures f = RunTarget(*target, o, seed);
            target->Finish();
            // The zeros are fixed text: a crash or a hang ends the process in the watchdog, so
            // this line is reached only when there was none.
            printf("%s: %lld inputs in %.1f s (%.0f/s), 0 crashes, 0 hangs, %lld failures, %lld known\n", target->Name(),
                   f.inputs, f.seconds, f.seconds > 0 ? f.inputs / f.seconds : 0.0, f.failures, f.known);
            PrintTally(*target);
            fflush(stdout);
            totalFailures += f.failures;
        }
        // A target that was unknown or could not be prepared has set 2, which is kept even when
        // others failed.
        if (totalFailures > 0 && result == 0)
            result = 1;
    }
    TempDir::RemoveTree(context.scratch);
    // TerminateProcess does not flush the C runtime's buffers, so without this the last lines
    // could be lost when output goes to a file or pipe.
    fflush(stdout);
    // A library thread (Winsock's, the image decoder's) must not hold the exit up.
    TerminateProcess(GetCurrentProcess(), (UINT)result);
    return result;
}
