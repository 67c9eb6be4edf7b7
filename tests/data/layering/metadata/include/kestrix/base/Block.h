// A tree with one fault of each kind for the layering check's own test.
#pragma once
