/*
 * Keeps the studio context and, through dynamic_cast, its Movra view, null otherwise.
 */
#include "MovraComponent.h"

#include "Movra.h"

void MovraComponent::setParameters(StudioContext* context) {
    studio = context;
    movra = dynamic_cast<Movra*>(context);
}
