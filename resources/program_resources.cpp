/*
 * Registers the METER dialog template by name and the program icon by its id.
 */
#include "resources/program_resources.h"

#include "platform/resource_registry.h"
#include "resources/meter_template.h"
#include "resources/program_icon.h"

void RegisterProgramResources() {
    RegisterDialogTemplate(MeterResourceName, MeterTemplate());
    RegisterIconResource(ProgramIcon(ProgramIconId));
}
