#include "resources/program_resources.h"

#include "platform/resource_registry.h"
#include "resources/meter_template.h"

void RegisterProgramResources() {
    RegisterDialogTemplate(MeterResourceName, MeterTemplate());
}
