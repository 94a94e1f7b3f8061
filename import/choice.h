#pragma once
// A needed choice travels as a runtime failure that carries the choice as
// data: the message states what the file holds in plain words, naming no
// option; each front end adds its own words for the answers.

#include <string>

#include "core/failure.h"
#include "import/import.h"

namespace obrantis::import {

class ChoiceNeeded : public RuntimeFailure {
 public:
  ChoiceNeeded(const std::string& message, ImportChoice choice)
      : RuntimeFailure(message), choice_(std::move(choice)) {}
  const ImportChoice& choice() const { return choice_; }

 private:
  ImportChoice choice_;
};

/// Throws ChoiceNeeded.
[[noreturn]] inline void ask(const std::string& message, ImportChoice choice) {
  throw ChoiceNeeded(message, std::move(choice));
}

}  // namespace obrantis::import
