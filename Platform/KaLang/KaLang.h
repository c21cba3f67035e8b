#pragma once
// Localised strings and 16-bit text helpers.
