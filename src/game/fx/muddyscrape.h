// Scrapes on a player car's body texture: a corner that keeps pushing into an invisible barrier
// gets a short grey line drawn along its side of the car, at that corner's end.
#pragma once

struct CAR_DYNAMICS;
struct CAR_MECHANICS;

// The scrape counts cleared and the scrape colour taken from the body texture's format.
void InitialiseScrapeCar(int player);
// A barrier hit of a corner (0..3, upper and lower corners folded together); on the game tick.
void MuddyUp_CountHit(int player, int corner, int unused);
// A corner with three hits or more since the last pass gets one scrape, ten at most a stage.
void MuddyUp_PaintScrapes(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int player);
