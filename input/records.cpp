#include "input/records.h"

namespace obrantis {

RecordStageEnd read_records(Conversion&, LineReader&, bool, std::ostream&, std::ostream&) {
  return RecordStageEnd::tallied;
}

}  // namespace obrantis
