// Figure lines for the table of ./sidecar bench (bench/README.md): appends
// "figure<TAB>target<TAB>value<TAB>unit<TAB>better=lower|higher" to the file
// named by $SIDECAR_BENCH_OUT; does nothing when it is not set.  target < 0
// means no target ("-").
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

inline void BenchOut_Figure(const std::string& figure, double target, double value, const std::string& unit,
                            bool lower_is_better) {
  const char* path = getenv("SIDECAR_BENCH_OUT");
  if (!path || !*path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  char t[32] = "-";
  if (target >= 0) snprintf(t, sizeof t, "%.9g", target);
  fprintf(f, "%s\t%s\t%.9g\t%s\tbetter=%s\n", figure.c_str(), t, value, unit.c_str(),
          lower_is_better ? "lower" : "higher");
  fclose(f);
}
