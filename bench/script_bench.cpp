// The script engine against QJSEngine in its interpreter mode on the same
// work: an arithmetic loop (1,000,000 iterations of integer arithmetic and a
// comparison, a string append every 1,000th step), a string-building loop and
// a routine-call loop, and the string-building loop again on a global
// string and on a Variant. The goal for each is at most 1.0x QJSEngine's time.
// The two engines run alternately, so that a busy machine slows both alike;
// each ratio is of the medians.

#include "Alternating.h"
#include "platform/script/ScriptEngine.h"

#include <QCoreApplication>
#include <QJSEngine>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const char kPascal[] = R"(
function Loop: Integer;
var
  i, s: Integer;
  t: string;
begin
  s := 0;
  t := '';
  for i := 1 to 1000000 do
  begin
    s := (s + i * 7) mod 1000003;
    if i mod 1000 = 0 then
      t := t + 'x';
  end;
  Result := s + Length(t);
end;

function Build: Integer;
var
  i: Integer;
  s: string;
begin
  s := '';
  for i := 1 to 200000 do
    s := s + IntToStr(i mod 10) + ',';
  Result := Length(s);
end;

var
  G: string;

function BuildGlobal: Integer;
var
  i: Integer;
begin
  G := '';
  for i := 1 to 80000 do
    G := G + IntToStr(i mod 10) + ',';
  Result := Length(G);
end;

function BuildVariant: Integer;
var
  i: Integer;
  v: Variant;
begin
  v := '';
  for i := 1 to 80000 do
    v := v + IntToStr(i mod 10) + ',';
  Result := Length(v);
end;

function Nothing: Integer;
begin
  Result := 1;
end;

function Add3(a, b, c: Integer): Integer;
begin
  Result := a + b + c;
end;

function Calls: Integer;
var
  i, s: Integer;
begin
  s := 0;
  for i := 1 to 300000 do
    s := Add3(s, i, 1) mod 1000003;
  Result := s;
end;
)";

const char kJsLoop[] = R"((function () {
  var s = 0;
  var t = '';
  for (var i = 1; i <= 1000000; i++) {
    s = (s + i * 7) % 1000003;
    if (i % 1000 === 0)
      t = t + 'x';
  }
  return s + t.length;
}))";

const char kJsBuild[] = R"((function () {
  var s = '';
  for (var i = 1; i <= 200000; i++)
    s = s + String(i % 10) + ',';
  return s.length;
}))";

const char kJsBuild80[] = R"((function () {
  var s = '';
  for (var i = 1; i <= 80000; i++)
    s = s + String(i % 10) + ',';
  return s.length;
}))";

const char kJsCalls[] = R"((function () {
  function add3(a, b, c) { return a + b + c; }
  var s = 0;
  for (var i = 1; i <= 300000; i++)
    s = add3(s, i, 1) % 1000003;
  return s;
}))";

struct Workload
{
    const char* title;
    const char* routine;
    const char* js;
};

const Workload kWorkloads[] = {
    {"arithmetic loop, 1,000,000 iterations", "Loop", kJsLoop},
    {"string building, 200,000 appends", "Build", kJsBuild},
    {"routine calls, 300,000 calls", "Calls", kJsCalls},
    {"string building in a global, 80,000 appends", "BuildGlobal", kJsBuild80},
    {"string building in a Variant, 80,000 appends", "BuildVariant", kJsBuild80},
};

struct Runners
{
    Runners()
    {
        script.setScriptText(QString::fromLatin1(kPascal));
        for (const Workload& w : kWorkloads)
            jsFunctions.push_back(js.evaluate(QString::fromLatin1(w.js)));
    }
    qint64 runScript(size_t i) { return script.call(QString::fromLatin1(kWorkloads[i].routine)).toLongLong(); }
    qint64 runJs(size_t i) { return qint64(jsFunctions[i].call().toNumber()); }

    vcrm::ScriptEngine script;
    QJSEngine js;
    std::vector<QJSValue> jsFunctions;
};

Runners& runners()
{
    static Runners r;
    return r;
}

void BM_ScriptEngine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runners().runScript(size_t(state.range(0))));
}
BENCHMARK(BM_ScriptEngine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_QJSEngineInterpreter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runners().runJs(size_t(state.range(0))));
}
BENCHMARK(BM_QJSEngineInterpreter)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// What one call from the host costs (an event, a report expression).
void BM_ScriptEngineHostCall(benchmark::State& state)
{
    const QString name = QStringLiteral("Nothing");
    for (auto _ : state)
        benchmark::DoNotOptimize(runners().script.call(name));
}
BENCHMARK(BM_ScriptEngineHostCall);

} // namespace

int main(int argc, char** argv)
{
    // must be set before the first QJSEngine exists
    qputenv("QV4_FORCE_INTERPRETER", "1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Runners& r = runners();
    bool allMet = true;
    for (size_t i = 0; i < std::size(kWorkloads); ++i) {
        const qint64 a = r.runScript(i);
        const qint64 b = r.runJs(i);
        if (a != b) {
            std::fprintf(stderr, "%s: results differ: script %lld, QJSEngine %lld\n", kWorkloads[i].title,
                         static_cast<long long>(a), static_cast<long long>(b));
            return 1;
        }
        // medians of alternating rounds, each round swapping which engine
        // runs first (the allocator keeps its defaults: both engines build
        // long strings, and QJSEngine's side stays as it was measured)
        std::vector<double> scriptMs, jsMs;
        for (int round = 0; round < 9; ++round) {
            const bool scriptFirst = round % 2 == 0;
            if (scriptFirst)
                scriptMs.push_back(vcrm::bench::timeOnce({}, true, [&] { r.runScript(i); }));
            jsMs.push_back(vcrm::bench::timeOnce({}, false, [&] { r.runJs(i); }));
            if (!scriptFirst)
                scriptMs.push_back(vcrm::bench::timeOnce({}, true, [&] { r.runScript(i); }));
        }
        const vcrm::bench::Comparison c{vcrm::bench::median(scriptMs), vcrm::bench::median(jsMs)};
        std::printf("%s, median of 9 alternating rounds: script engine %.1f ms, QJSEngine (interpreter) %.1f ms, "
                    "ratio %.2fx (goal: at most 1.0x)\n",
                    kWorkloads[i].title, c.oursMs, c.baselineMs, c.ratio());
        const double ratio = c.ratio();
        allMet = allMet && ratio <= 1.0;
        std::printf("SCRIPT_WORKLOAD_%zu_RATIO: %.2f (goal <= 1)\n", i + 1, ratio);
    }
    std::printf("%s\n", allMet ? "all goals met" : "GOAL MISSED");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
