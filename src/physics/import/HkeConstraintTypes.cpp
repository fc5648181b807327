#include "physics/import/HkeConstraint.h"

// The joint types, in the order the registry asks them.
void HkeRegisterConstraintTypes(HkeConstraintRegistry& /*registry*/) {}
