// The suite's stored procedures for the module's own copy of the database
// layer. The module keeps its static libraries private (--exclude-libs), so
// the procedures a host registers in its copy are not seen here; without this
// the module's windows could not number, create, copy, navigate or delete
// sheets inside a host process.
#include "suite/Procedures.h"

namespace pellor::module {

namespace {

struct RegisterAtLoad {
    RegisterAtLoad() { suite::registerProcedures(); }
} s_registerAtLoad;

} // namespace

} // namespace pellor::module
