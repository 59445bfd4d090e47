// The process-wide state that tests change, kept and put back: the environment and, natively,
// the stand-in's system-call table. A fixture or a test that changes them holds a
// KeptProcessState, which puts them back as it goes (after the fixture's TearDown), so that the
// tests after it run as in a process of their own.
#pragma once

#include <map>
#include <string>
#include <vector>

using SavedEnvironment = std::map<std::string, std::string>;

SavedEnvironment CurrentEnvironment();
// Sets every variable back to what `before` holds; returns one description of each variable it
// had to set back.
std::vector<std::string> PutEnvironmentBack(const SavedEnvironment& before);

class KeptProcessState {
  public:
    KeptProcessState();
    ~KeptProcessState();
    KeptProcessState(const KeptProcessState&) = delete;
    KeptProcessState& operator=(const KeptProcessState&) = delete;

  private:
    SavedEnvironment environment_;
};
