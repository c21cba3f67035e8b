#pragma once
// String, settings and file-error utilities.
