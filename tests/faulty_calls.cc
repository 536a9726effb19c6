// What the tables of faulty calls share on every host (tests/faulty_calls.h): the faults read,
// counted and carried out.
#include "tests/faulty_calls.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A fault that is not spelt as the header says is a test's mistake, which would otherwise pass
// unseen as a run without that fault: it ends the test at once, naming it.
[[noreturn]] void misspelt(const std::string& fault) {
  std::fprintf(stderr, "faulty calls: no fault \"%s\" (KIND:N:ACTION)\n", fault.c_str());
  std::abort();
}

}  // namespace

FaultyCalls::FaultyCalls(const std::string& faults, std::optional<FakeProcess> made_up)
    : process(std::move(made_up)) {
  std::stringstream all(faults);
  for (std::string one; std::getline(all, one, ',');) {
    const std::size_t a = one.find(':');
    const std::size_t b = one.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) misspelt(one);
    CallFault f;
    f.kind = one.substr(0, a);
    f.nth = std::atol(one.substr(a + 1, b - a - 1).c_str());
    const std::string action = one.substr(b + 1);
    if (action == "kill-before") {
      f.action = CallFault::kill_before;
    } else if (action == "kill-after") {
      f.action = CallFault::kill_after;
    } else if (action == "short") {
      f.action = CallFault::cut_short;
    } else if (!action.empty() && action[0] == '~') {
      f.action = CallFault::transient;
      f.error = error_named(action.substr(1));
    } else {
      f.error = error_named(action);
    }
    if (f.nth < 1 || ((f.action == CallFault::fail || f.action == CallFault::transient) &&
                      f.error == -1)) {
      misspelt(one);
    }
    faults_.push_back(f);
  }
}

const CallFault* FaultyCalls::next(const std::string& kind, const std::string& file) {
  const long n = ++counts[kind];
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const CallFault& f = faults_[i];
    if (f.kind != kind) continue;
    bool hit = n == f.nth || (f.action == CallFault::transient && n == f.nth + 1);
    // A failing file keeps failing: every later try of it, too.
    if (f.action == CallFault::fail && n > f.nth && failing_.count(i) != 0) {
      hit = failing_[i] == file;
    }
    if (!hit) continue;
    if (n == f.nth) failing_[i] = file;
    hits.emplace_back(kind, file);
    if (f.action == CallFault::kill_before) end_process();
    return &f;
  }
  return nullptr;
}

std::string FaultyCalls::name_of(std::uintptr_t handle) const {
  const auto it = names.find(handle);
  return it != names.end() ? it->second : "";
}
