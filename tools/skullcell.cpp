// skullcell: a terminal toy. A figure is trapped inside the border of the screen, and moves and
// changes with the keys. No key lets it out, and neither does SIGINT.
//
// The figure comes first and knows nothing of its surroundings. Then the title and the popup, the
// waits during which SIGINT is heard, and the scene with its keys.

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <span>
#include <utility>

#include <curses.h>
#include <panel.h>
#include <poll.h>

#include "lib/guards.h"

namespace {

using namespace std::chrono_literals;

// The end of the program ----------------------------------------------------------------------

// The way out, had the figure one. It is bound to no key and no signal, which is the joke.
[[noreturn, maybe_unused]] void quit_program() {
    endwin();
    exit(EXIT_SUCCESS);
}

[[noreturn]] void give_up(const char* reason) {
    endwin();
    fprintf(stderr, "skullcell: %s\n", reason);
    exit(EXIT_FAILURE);
}

template <typename T>
T* memory_or_die(void* block) {
    if (block == nullptr) {
        give_up("memory exhausted");
    }
    return static_cast<T*>(block);
}

// The figure ----------------------------------------------------------------------------------

// One text for each row of a figure. Null leaves the row as it is.
using row_texts = std::initializer_list<const char*>;

// Owns its row texts, its window and its panel. Operations are called through the slots; they
// recompose the panels, and leave it to the caller to update the terminal.
struct figure {
    char** lines; // Null for a row that was never set.
    int rows;
    int cols;
    int x;
    int y;
    PANEL* panel;
    WINDOW* win;
    void (*move)(figure&, int dx, int dy);
    void (*set_lines)(figure&, row_texts);
    void (*resize)(figure&, int cols, int rows);
    void (*clamp)(figure&);
    void (*on_edge)(figure&); // Runs for each coordinate that `clamp` has to pull back.
    void (*destroy)(figure&);
    void (*animate)(figure&);
};

constexpr int BORDER_WIDTH = 1;
constexpr int DEFAULT_COLS = 4;
constexpr int DEFAULT_ROWS = 4;
constexpr row_texts DEFAULT_LINES{
    R"(\||/)",
    R"((..))",
    R"(-||-)",
    R"( /\ )",
};

std::span<char*> lines_of(const figure& self) {
    return {self.lines, static_cast<size_t>(self.rows)};
}

void resize_panel(PANEL* panel, int rows, int cols) {
    WINDOW* const window = panel_window(panel);
    wresize(window, rows, cols);
    replace_panel(panel, window);
}

void figure_set_lines(figure& self, row_texts texts) {
    assert(texts.size() == lines_of(self).size());
    for (int row = 0; const char* text : texts) {
        if (text != nullptr) {
            free(std::exchange(self.lines[row], memory_or_die<char>(strdup(text))));
            mvwaddstr(self.win, row, 0, self.lines[row]);
        }
        ++row;
    }
    update_panels();
}

void figure_move(figure& self, int dx, int dy) {
    self.x += dx;
    self.y += dy;
    self.clamp(self);
    move_panel(self.panel, self.y, self.x);
    update_panels();
}

void figure_clamp(figure& self) {
    const int max_x = COLS - self.cols - BORDER_WIDTH;
    const int max_y = LINES - self.rows - BORDER_WIDTH;
    const auto pull_back = [&self](bool is_outside, int& coordinate, int limit) {
        if (is_outside) {
            self.on_edge(self);
            coordinate = limit;
        }
    };
    pull_back(self.x < BORDER_WIDTH, self.x, BORDER_WIDTH);
    pull_back(self.y < BORDER_WIDTH, self.y, BORDER_WIDTH);
    pull_back(self.x > max_x, self.x, max_x);
    pull_back(self.y > max_y, self.y, max_y);
}

// Keeps the texts of the rows that remain.
void set_row_count(figure& self, int rows) {
    for (int row = rows; row < self.rows; ++row) {
        free(self.lines[row]);
    }
    self.lines =
        memory_or_die<char*>(reallocarray(self.lines, static_cast<size_t>(rows), sizeof(char*)));
    for (int row = self.rows; row < rows; ++row) {
        self.lines[row] = nullptr;
    }
    self.rows = rows;
}

// Leaves the window blank: the caller sets the rows of the new shape.
void figure_resize(figure& self, int cols, int rows) {
    wclear(self.win);
    wnoutrefresh(self.win);
    resize_panel(self.panel, rows, cols);
    set_row_count(self, rows);
    self.cols = cols;
    self.move(self, 0, 0);
    update_panels();
}

void figure_destroy(figure& self) {
    std::ranges::for_each(lines_of(self), free);
    free(self.lines);
    del_panel(self.panel);
    delwin(self.win);
    free(&self);
}

void figure_edge_none(figure& /*self*/) {}

// Animations ----------------------------------------------------------------------------------

constexpr std::array default_faces{"(..)", "(.o)", "(oO)", "(Oo)", "(o.)"};
constexpr std::array default_legs{R"( /\ )", R"( |\ )", " || ", " /| "};
constexpr std::array cow_faces{"        (..)", "        (.o)", "        (oO)", "        (Oo)",
                               "        (o.)"};
constexpr std::array cthulhu_faces{"(..)", "(.o)", "(oO)", "(Oo)", "(o.)"};
constexpr std::array cyber_faces{"(,o)", "(;*)", "(^*)", "(;*)", "(,*)"};
constexpr std::array cyber_arms{" /L ", R"( |\, )", " |L ", " /L "};

// Never reset: a shape that comes back goes on where it left off.
size_t default_frame_count = 0;
size_t cow_frame_count = 0;
size_t cthulhu_frame_count = 0;
size_t cyber_frame_count = 0;

// Entry `count` of a table that repeats for ever.
template <typename T, size_t Size>
T in_turn(const std::array<T, Size>& table, size_t count) {
    return table[count % Size];
}

void figure_animate_default(figure& self) {
    const size_t n = ++default_frame_count;
    self.set_lines(self, {nullptr, in_turn(default_faces, n), nullptr, in_turn(default_legs, n)});
}

void figure_animate_cow(figure& self) {
    const size_t n = ++cow_frame_count;
    self.set_lines(self, {nullptr, in_turn(cow_faces, n), nullptr, nullptr, nullptr, nullptr});
}

void figure_animate_cthulhu(figure& self) {
    const size_t n = ++cthulhu_frame_count;
    self.set_lines(self, {nullptr, in_turn(cthulhu_faces, n), nullptr, nullptr});
}

void figure_animate_cyber(figure& self) {
    const size_t n = ++cyber_frame_count;
    self.set_lines(self, {nullptr, in_turn(cyber_faces, n), nullptr, in_turn(cyber_arms, n)});
}

void figure_animate_none(figure& /*self*/) {}

// A figure of the default shape in the top left corner. Its `destroy` slot releases it.
figure& figure_new() {
    figure& self = *memory_or_die<figure>(malloc(sizeof(figure)));
    self = {
        .x = BORDER_WIDTH,
        .y = BORDER_WIDTH,
        .move = figure_move,
        .set_lines = figure_set_lines,
        .resize = figure_resize,
        .clamp = figure_clamp,
        .on_edge = figure_edge_none,
        .destroy = figure_destroy,
        .animate = figure_animate_default,
    };
    set_row_count(self, DEFAULT_ROWS);
    self.cols = DEFAULT_COLS;
    self.win = newwin(self.rows, self.cols, self.y, self.x);
    self.panel = new_panel(self.win);
    self.set_lines(self, DEFAULT_LINES);
    show_panel(self.panel);
    update_panels();
    return self;
}

// The title and the popup ---------------------------------------------------------------------

constexpr const char* TRAPPED_MESSAGE = "He is trapped!";
constexpr int POPUP_ROWS = 3;

PANEL* popup_panel = nullptr;

void draw_border(WINDOW* window) {
    wborder(window, ACS_VLINE, ACS_VLINE, ACS_HLINE, ACS_HLINE, 0, 0, 0, 0);
}

// Curses refuses to move a window that is wider than the screen, so a long text loses its end.
int shown_length(const char* text, int room) {
    return std::min(static_cast<int>(strlen(text)), room);
}

void set_title(PANEL* panel, const char* text) {
    const int length = shown_length(text, COLS);
    resize_panel(panel, 1, length);
    move_panel(panel, 0, (COLS - length) / 2);
    mvwaddnstr(panel_window(panel), 0, 0, text, length);
    update_panels();
}

// Neither shows nor hides the popup.
void popup_set_text(const char* text) {
    const int length = shown_length(text, COLS - 2 * BORDER_WIDTH);
    resize_panel(popup_panel, POPUP_ROWS, length + 2 * BORDER_WIDTH);
    move_panel(popup_panel, LINES / 2 - BORDER_WIDTH, (COLS - length) / 2 - BORDER_WIDTH);
    mvwaddnstr(panel_window(popup_panel), BORDER_WIDTH, BORDER_WIDTH, text, length);
    draw_border(panel_window(popup_panel));
    update_panels();
}

void popup_raise() {
    show_panel(popup_panel);
    top_panel(popup_panel);
    update_panels();
}

// In this order, because sending a panel to the bottom also shows it.
void popup_hide() {
    bottom_panel(popup_panel);
    hide_panel(popup_panel);
    update_panels();
}

// Waiting -------------------------------------------------------------------------------------

volatile sig_atomic_t sigint_arrived = 0;

// The scene runs with SIGINT blocked. This is the mask under which it waits.
sigset_t waiting_mask;

void on_sigint(int /*number*/) {
    sigint_arrived = 1;
}

void catch_sigint() {
    struct sigaction action {};
    action.sa_handler = on_sigint;
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

// Whether a descriptor became ready before a signal came or the time was up. All waiting is done
// here, where no curses call is under way, so this is where SIGINT raises the popup.
bool wait_for(std::span<pollfd> descriptors, const timespec* limit) {
    const bool ready = ppoll(descriptors.data(), descriptors.size(), limit, &waiting_mask) > 0;
    if (sigint_arrived != 0) {
        sigint_arrived = 0;
        popup_raise();
        doupdate();
    }
    return ready;
}

std::chrono::nanoseconds monotonic_time() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

// Updates the terminal and leaves it so for the whole time, however many signals come.
void show_for(std::chrono::nanoseconds duration) {
    doupdate();
    const auto end = monotonic_time() + duration;
    for (auto left = duration; left > 0s; left = end - monotonic_time()) {
        const timespec limit{.tv_sec = static_cast<time_t>(left / 1s),
                             .tv_nsec = static_cast<long>((left % 1s).count())};
        wait_for({}, &limit);
    }
}

// Curses may hold a key that the terminal no longer does, so it is asked before each wait. Its
// ERR stands for both "no key yet" and "no key ever"; only a ready terminal tells them apart.
int read_key() {
    std::array terminal{pollfd{.fd = STDIN_FILENO, .events = POLLIN}};
    for (bool ready = false;; ready = wait_for(terminal, nullptr)) {
        nodelay(stdscr, !ready);
        errno = 0;
        if (const int key = wgetch(stdscr); key != ERR) {
            return key;
        }
        if (ready && errno != EINTR && errno != EAGAIN) {
            give_up("the terminal is gone");
        }
    }
}

// Shapes and sequences ------------------------------------------------------------------------

constexpr auto MESSAGE_PAUSE = 2s;
constexpr auto REBUILD_STEP_PAUSE = 1s;
constexpr int GUN_ROW = 2;

constexpr const char* DEFAULT_TITLE = " [Bryl In Skullcell] ";

struct shape {
    int cols;
    row_texts lines;
    const char* title;
    void (*animate)(figure&);
};

constexpr shape COW{
    .cols = 12,
    .lines{
        R"(        (__))",
        R"(        (oo))",
        R"(  /------\/ )",
        R"( / |    ||  )",
        R"(*  /\---/\  )",
        R"(   ~~   ~~  )",
    },
    .title = " [Cow In Skullcell] ",
    .animate = figure_animate_cow,
};

constexpr shape CTHULHU{
    .cols = 4,
    .lines{
        R"(\||/)",
        R"((..))",
        R"(//\\)",
        R"(|  |)",
    },
    .title = " [Cthulhu In Skullcell] ",
    .animate = figure_animate_cthulhu,
};

constexpr shape QUIB{
    .cols = 1,
    .lines{"X"},
    .title = " [Quib In Skullcell] ",
    .animate = figure_animate_none,
};

void take_shape(figure& prisoner, PANEL* title_panel, const shape& wanted) {
    prisoner.resize(prisoner, wanted.cols, static_cast<int>(wanted.lines.size()));
    prisoner.set_lines(prisoner, wanted.lines);
    set_title(title_panel, wanted.title);
    prisoner.animate = wanted.animate;
}

void become_cow(figure& prisoner, PANEL* title_panel) {
    take_shape(prisoner, title_panel, COW);
}

void become_cthulhu(figure& prisoner, PANEL* title_panel) {
    take_shape(prisoner, title_panel, CTHULHU);
}

void become_quib(figure& prisoner, PANEL* title_panel) {
    take_shape(prisoner, title_panel, QUIB);
}

constexpr std::array figure_switch_table{become_quib, become_cow, become_cthulhu};
size_t switch_count = 0;

void next_figure(figure& prisoner, PANEL* title_panel) {
    in_turn(figure_switch_table, ++switch_count)(prisoner, title_panel);
    popup_set_text("NO BRYLS!");
    popup_raise();
    show_for(MESSAGE_PAUSE);
    popup_hide();
}

void restore_default_body(figure& prisoner) {
    prisoner.resize(prisoner, DEFAULT_COLS, DEFAULT_ROWS);
    prisoner.set_lines(prisoner, DEFAULT_LINES);
}

struct rebuild_step {
    const char* title;
    row_texts lines;
};

constexpr rebuild_step REBUILD_STEPS[] = {
    {" [WE CAN REBUILD HIM] ", {nullptr, "(..)", nullptr, nullptr}},
    {" [WE HAVE THE TECHNOLOGY] ", {nullptr, "(.o)", nullptr, nullptr}},
    {" [WE HAVE THE CABABILITY TO MAKE THE WORLD'S FIRST CYBERNETIC BRYL] ",
     {nullptr, nullptr, "-||=", nullptr}},
    {" [BRYL WILL BE THAT BRYL] ", {nullptr, "(,o)", nullptr, nullptr}},
    {" [BETTER, STRONGER, FASTER] ", {nullptr, nullptr, nullptr, " /L "}},
    {" [HE IS BRYL, BUT HE HAS A LASER GUN] ", {nullptr, "(,*)", nullptr, nullptr}},
};

void rebuild_cybernetic(figure& prisoner, PANEL* title_panel) {
    restore_default_body(prisoner);
    for (const rebuild_step& step : REBUILD_STEPS) {
        set_title(title_panel, step.title);
        prisoner.set_lines(prisoner, step.lines);
        show_for(REBUILD_STEP_PAUSE);
    }
    set_title(title_panel, " [Cybernetic Bryl In Skullcell] ");
    prisoner.animate = figure_animate_cyber;
}

// At the right border the width is 0, which to curses means "up to the edge of the screen".
void show_beam(const figure& prisoner) {
    const int muzzle = prisoner.x + prisoner.cols;
    const owned<WINDOW, delwin> beam{
        newwin(1, COLS - muzzle - BORDER_WIDTH, prisoner.y + GUN_ROW, muzzle)};
    const owned<PANEL, del_panel> beam_panel{new_panel(beam.get())};
    mvwhline(beam.get(), 0, 0, ACS_HLINE, COLS);
    show_panel(beam_panel.get());
    top_panel(beam_panel.get());

    popup_set_text("He is trapped, but powerful!");
    popup_raise();
    show_for(MESSAGE_PAUSE);

    bottom_panel(beam_panel.get());
    wclear(beam.get());
    wnoutrefresh(beam.get());
}

void fire_laser(const figure& prisoner) {
    show_beam(prisoner);
    popup_raise();
}

// The scene and its keys ----------------------------------------------------------------------

struct scene {
    PANEL* title_panel;
    figure& prisoner;
    void (*saved_animate)(figure&);
    bool is_cybernetic;
};

// Only the low byte of a key counts, so a few control characters double as the arrow keys.
constexpr char low_byte(int key) {
    return static_cast<char>(key);
}

struct move_key {
    char key;
    int dx;
    int dy;
};

constexpr move_key MOVE_KEYS[] = {
    {'j', 0, 1},   {low_byte(KEY_DOWN), 0, 1},
    {'k', 0, -1},  {low_byte(KEY_UP), 0, -1},
    {'h', -1, 0},  {low_byte(KEY_LEFT), -1, 0},
    {'l', 1, 0},   {low_byte(KEY_RIGHT), 1, 0},
    {'y', -1, -1}, {'u', 1, -1},
    {'b', -1, 1},  {'n', 1, 1},
};

void start_curses() {
    initscr();
    keypad(stdscr, true);
    nonl();
    intrflush(stdscr, false);
    noecho();
    cbreak();
}

// The title and the popup get their size and place from their text.
PANEL* new_text_panel() {
    return new_panel(newwin(1, 1, 0, 0));
}

scene set_scene() {
    WINDOW* const frame = subwin(stdscr, 0, 0, 0, 0);
    new_panel(frame);
    draw_border(frame);

    PANEL* const title_panel = new_text_panel();
    top_panel(title_panel);
    set_title(title_panel, DEFAULT_TITLE);

    popup_panel = new_text_panel();
    popup_set_text(TRAPPED_MESSAGE);
    popup_hide();
    sigint_arrived = 0; // One that came before there was a popup is forgotten.

    figure& prisoner = figure_new();
    prisoner.on_edge = [](figure& /*self*/) { popup_raise(); };
    return {.title_panel = title_panel, .prisoner = prisoner, .saved_animate = prisoner.animate};
}

void return_to_default(scene& cell) {
    set_title(cell.title_panel, DEFAULT_TITLE);
    cell.is_cybernetic = false;
    restore_default_body(cell.prisoner);
    cell.prisoner.animate = cell.saved_animate;
    popup_set_text(TRAPPED_MESSAGE);
}

void act_on_key(scene& cell, char key) {
    const auto* const step = std::ranges::find(MOVE_KEYS, key, &move_key::key);
    if (step != std::end(MOVE_KEYS)) {
        cell.prisoner.move(cell.prisoner, step->dx, step->dy);
    } else if (key == 's' || key == 'S') {
        next_figure(cell.prisoner, cell.title_panel);
        cell.is_cybernetic = false;
    } else if (key == 'c' && !cell.is_cybernetic) {
        cell.is_cybernetic = true;
        rebuild_cybernetic(cell.prisoner, cell.title_panel);
    } else if (key == 'c') {
        fire_laser(cell.prisoner);
    } else if (key == 'e') {
        return_to_default(cell);
    } else if (key == 'q') {
        popup_set_text("GET HIM OUT!!!");
        popup_raise();
    }
}

void answer_key(scene& cell, char key) {
    cell.prisoner.animate(cell.prisoner);
    popup_hide();
    act_on_key(cell, key);
    doupdate();
    // Their own message stays on the terminal until the next update.
    if (key == 'q' || key == 'c') {
        popup_set_text(TRAPPED_MESSAGE);
    }
}

} // namespace

int main() {
    catch_sigint();
    start_curses();
    scene cell = set_scene();

    // Curses turns SIGWINCH into a key, so that one must not slip in just before a wait either.
    const signal_block except_while_waiting{SIGINT, SIGWINCH};
    waiting_mask = except_while_waiting.previous_mask();

    doupdate();
    for (;;) {
        answer_key(cell, low_byte(read_key()));
    }
}
