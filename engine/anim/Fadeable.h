#pragma once
// Fades find what they change through this interface; it lives with the core so that every
// drawable layer can offer it.
#include "engine/core/Fadeable.h"
