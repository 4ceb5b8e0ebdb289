#pragma once
// Fills the shared components' links to the data and download services; run
// by start-up once every service exists.
void linkComponents();
