// Test helpers for Windows only: a whole run in process through a table of calls made to fail
// (tests/faulty_calls.h), given the process a test makes up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/faulty_calls.h"
#include "tests/test_util.h"

// What the process is given: the command line of `arguments`, only the environment `variables`,
// a program in a folder that does not exist, and `date` ("YYYY-MM-DD"; "" for the clock's).
FakeProcess fake_process(const std::vector<std::string>& arguments,
                         std::map<std::string, std::string> variables, const std::string& date);

// A whole run in process, in the current directory, as main makes it, through `calls`.
RunResult run_through(FaultyCalls& calls, const std::vector<std::string>& arguments);
