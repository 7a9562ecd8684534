#pragma once

// What the client can ask the service to do with one job or task.
enum class JobAction { Start, Stop, Edit, Remove, ToggleStatus };
