#include "core/Workflow.h"
#include "Missing.h"
