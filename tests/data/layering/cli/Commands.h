#pragma once

#include "core/Workflow.h"
#include "gui/Window.h"
