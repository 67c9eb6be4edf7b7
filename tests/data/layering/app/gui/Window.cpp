#include "core/Workflow.h"
#include "Commands.h"
