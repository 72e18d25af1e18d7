// The script engine against QJSEngine in its interpreter mode on the same
// loop: 1,000,000 iterations of integer arithmetic and a comparison, with a
// string append every 1,000th step. The goal is within 2x of QJSEngine.

#include "platform/script/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

const char kPascalLoop[] = R"(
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

struct Runners
{
    Runners()
    {
        script.setScriptText(QString::fromLatin1(kPascalLoop));
        jsLoop = js.evaluate(QString::fromLatin1(kJsLoop));
    }
    qint64 runScript() { return script.call(QStringLiteral("Loop")).toLongLong(); }
    qint64 runJs() { return qint64(jsLoop.call().toNumber()); }

    vcrm::ScriptEngine script;
    QJSEngine js;
    QJSValue jsLoop;
};

Runners& runners()
{
    static Runners r;
    return r;
}

void BM_ScriptEngineLoop(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runners().runScript());
}
BENCHMARK(BM_ScriptEngineLoop)->Unit(benchmark::kMillisecond);

void BM_QJSEngineInterpreterLoop(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runners().runJs());
}
BENCHMARK(BM_QJSEngineInterpreterLoop)->Unit(benchmark::kMillisecond);

template <typename F>
double bestOf(int runs, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // must be set before the first QJSEngine exists
    qputenv("QV4_FORCE_INTERPRETER", "1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Runners& r = runners();
    const qint64 a = r.runScript();
    const qint64 b = r.runJs();
    if (a != b) {
        std::fprintf(stderr, "results differ: script %lld, QJSEngine %lld\n", static_cast<long long>(a),
                     static_cast<long long>(b));
        return 1;
    }
    const double scriptMs = bestOf(5, [&] { r.runScript(); });
    const double jsMs = bestOf(5, [&] { r.runJs(); });
    std::printf("1,000,000-iteration loop, best of 5: script engine %.1f ms, QJSEngine (interpreter) %.1f ms, "
                "ratio %.2fx (goal: at most 2x)\n",
                scriptMs, jsMs, scriptMs / jsMs);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
