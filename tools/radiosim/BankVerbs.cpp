/*
 * Carries out the scenario's backup verbs against a RadioBank, reaching the unit only through the
 * BankIo callbacks: send puts a frame out, wait blocks for the unit's next frame with a given
 * first byte, and note writes a log line. Every verb but memlist first resolves a bank kind from
 * its first argument and then acts on bank->data of that kind. A successful save copies data into
 * bank->saved, which check-bank later compares against.
 */
#include "tools/radiosim/BankVerbs.h"

#include <cstdio>
#include <cstdlib>

namespace radiosim {

namespace {
// Indexed by BankKind, so the order must match BANK_MENU = 0 and BANK_MEMORY = 1.
const char* kName[2] = {"menu", "memory"};
// Seconds each save or load waits for the unit's reply before the verb gives up with status 3.
constexpr double kAnswerSecs = 10;
}  // namespace

int Bank_Verb(const Command& c, RadioBank* bank, const BankIo& io) {
  if (c.verb == "memlist") {
    // memlist FIRST [CURSOR]: the channel display of the memory bank.
    const int first = c.args.empty() ? 1 : atoi(c.args[0].c_str());
    // Without a cursor argument the first listed channel is marked, e.g. memlist 5 marks channel
    // 5.
    const int cur = c.args.size() > 1 ? atoi(c.args[1].c_str()) : first;
    if (first < 1 || first > 99) return 2;
    io.send(Bank_MemListFrame(bank->data[BANK_MEMORY], first, cur));
    return 0;
  }
  const bool ours = c.verb == "bank" || c.verb == "save-block" || c.verb == "load-block" ||
                    c.verb == "alter" || c.verb == "check-bank";
  // -1 lets the caller try its own verbs; memlist is handled above because it takes no bank kind.
  if (!ours) return -1;
  BankKind k;
  if (c.args.empty() || !Bank_Kind(c.args[0], &k)) {
    fprintf(stderr, "radiosim: line %d: %s menu|memory\n", c.line, c.verb.c_str());
    return 2;
  }
  const std::string name = kName[k];
  Bytes& data = bank->data[k];
  char line[160];
  if (c.verb == "bank") {
    if (c.args.size() < 2) return 2;
    if (c.args[1] == "gen") {
      data = Bank_Generate(k, c.args.size() > 2 ? uint32_t(strtoul(c.args[2].c_str(), nullptr, 0)) : 1);
    } else if (!Bank_FromFile(k, c.args[1], &data)) {
      fprintf(stderr, "radiosim: line %d: cannot use %s as the %s bank\n", c.line, c.args[1].c_str(),
              name.c_str());
      return 2;
    }
    snprintf(line, sizeof line, "BANK %s set %zu bytes", name.c_str(), data.size());
    io.note(line);
    return 0;
  }
  if (c.verb == "alter") {
    Bank_Alter(&data);
    io.note("BANK " + name + " altered");
    return 0;
  }
  if (c.verb == "check-bank") {
    // An empty saved copy never counts as equal, so check-bank before any successful save returns
    // 4.
    const bool eq = !bank->saved[k].empty() && data == bank->saved[k];
    io.note("BANK " + name + (eq ? " equal" : " differs") + " to the saved bank");
    fprintf(stderr, "radiosim: %s bank %s\n", name.c_str(), eq ? "equal to the saved one" : "differs");
    return eq ? 0 : 4;
  }
  if (c.verb == "save-block") {
    // At most two sends: code 1 (the overwrite question) resends the same frame as the
    // confirmation, 0 records the save, and any other code, including -1 for a frame that is not
    // an answer, ends the verb with status 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
      io.send(Bank_SaveFrame(k, data));
      Bytes f;
      if (!io.wait(Bank_SaveCmd(k), kAnswerSecs, &f)) return 3;
      const int code = Bank_SaveAnswer(k, f);
      snprintf(line, sizeof line, "BANK %s save answer %d", name.c_str(), code);
      io.note(line);
      if (code == 0) {
        bank->saved[k] = data;
        return 0;
      }
      if (code != 1) return 0;  // refused: the scenario's log tells
    }
    return 0;
  }
  // load-block [ask]: "ask" stops after the unit's question.
  const int attempts = c.args.size() > 1 && c.args[1] == "ask" ? 1 : 2;
  // With "ask" the loop runs once, so an answer of 1 ends the verb without the confirming second
  // request.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    io.send(Bank_LoadRequest(k));
    Bytes f, got;
    int code = 0;
    if (!io.wait(Bank_LoadCmd(k), kAnswerSecs, &f)) return 3;
    const int r = Bank_LoadAnswer(k, f, &got, &code);
    if (r == 1) {
      data = got;
      snprintf(line, sizeof line, "BANK %s loaded %zu bytes", name.c_str(), got.size());
      io.note(line);
      return 0;
    }
    snprintf(line, sizeof line, "BANK %s load %s %d", name.c_str(), r == 0 ? "answer" : "junk", code);
    io.note(line);
    // Junk (r = -1) or a refusal code other than 1 stops here; code 1 loops to send the request
    // again as the confirmation.
    if (r != 0 || code != 1) return 0;  // refused
    // Answer 1: the unit asks first; the operator confirms once.
  }
  return 0;
}

}  // namespace radiosim
