/*
 * Gives TransporterAction an ApplyAction that has no effect when called.
 */
#include "physics/ObjectAction.h"

void TransporterAction::ApplyAction()
{
}
