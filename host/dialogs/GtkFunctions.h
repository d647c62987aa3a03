// GtkFunctions: the functions of GTK 3, GDK and GLib that the dialogs and the debugger window
// call, bound when the first of them starts GTK (X-macro list: X(name) for each). Inside
// namespace host their names stand for the bound pointers.
#pragma once
#include <glib-unix.h>
#include <gtk/gtk.h>

// One entry per GTK, GDK or GLib function that gets a bound pointer. Each name must already be
// declared by gtk/gtk.h or glib-unix.h, because the X macros applied to this list take the
// declaration's type from the global function. The list is a single macro, so every line but the
// last needs a trailing backslash, and entries are separated only by spaces. Each X must therefore
// expand to something complete on its own, such as a full declaration. GLib's type macros, like
// G_TYPE_CHECK_INSTANCE_CAST or the GTK_TYPE_* calls to *_get_type, expand to calls of functions
// listed here. That lets those macros reach the pointers too when used inside namespace host.
#define DIALOGS_GTK_FUNCTIONS(X) \
    X(g_filename_to_utf8) X(g_free) X(g_idle_add) X(g_list_free) X(g_main_loop_is_running) X(g_main_loop_new) \
    X(g_main_loop_quit) X(g_main_loop_run) X(g_main_loop_unref) X(g_object_get_data) X(g_object_ref) \
    X(g_object_set_data) X(g_signal_connect_data) X(g_signal_handler_disconnect) X(g_source_remove) \
    X(g_timeout_add) X(g_type_check_instance_cast) X(g_type_check_instance_is_a) X(g_unix_fd_add) \
    X(g_unix_open_pipe) X(g_unix_set_fd_nonblocking) X(g_utf8_make_valid) X(gdk_display_get_default_seat) \
    X(gdk_event_free) X(gdk_event_new) X(gdk_event_set_device) X(gdk_keymap_get_entries_for_keyval) \
    X(gdk_keymap_get_for_display) X(gdk_keyval_from_name) X(gdk_seat_get_keyboard) X(gdk_set_allowed_backends) \
    X(gdk_window_get_display) X(gdk_window_get_type) X(gtk_box_get_type) X(gtk_box_new) X(gtk_box_pack_end) \
    X(gtk_box_pack_start) X(gtk_button_clicked) X(gtk_button_get_label) X(gtk_button_get_type) \
    X(gtk_button_new_with_label) X(gtk_clipboard_get) X(gtk_clipboard_set_text) X(gtk_clipboard_wait_for_text) \
    X(gtk_clipboard_wait_is_text_available) X(gtk_container_add) X(gtk_container_get_children) \
    X(gtk_container_get_type) X(gtk_container_set_border_width) X(gtk_dialog_get_type) X(gtk_dialog_response) \
    X(gtk_dialog_run) X(gtk_disable_setlocale) X(gtk_editable_get_type) X(gtk_editable_insert_text) \
    X(gtk_entry_get_text) X(gtk_entry_get_text_length) X(gtk_entry_get_type) X(gtk_entry_new) \
    X(gtk_entry_set_max_length) X(gtk_entry_set_text) X(gtk_entry_set_visibility) X(gtk_events_pending) \
    X(gtk_file_chooser_add_filter) X(gtk_file_chooser_dialog_new) X(gtk_file_chooser_get_filename) \
    X(gtk_file_chooser_get_type) X(gtk_file_chooser_set_current_folder) X(gtk_file_chooser_set_current_name) \
    X(gtk_file_chooser_set_do_overwrite_confirmation) X(gtk_file_chooser_set_filename) \
    X(gtk_file_filter_add_pattern) X(gtk_file_filter_new) X(gtk_file_filter_set_name) X(gtk_fixed_get_type) \
    X(gtk_fixed_new) X(gtk_fixed_put) X(gtk_init_check) X(gtk_label_get_type) X(gtk_label_new) \
    X(gtk_label_set_justify) X(gtk_label_set_text) X(gtk_label_set_line_wrap) X(gtk_label_set_xalign) X(gtk_label_set_yalign) \
    X(gtk_main_iteration_do) X(gtk_message_dialog_new) X(gtk_scrolled_window_get_type) \
    X(gtk_scrolled_window_new) X(gtk_scrolled_window_set_policy) X(gtk_text_buffer_set_text) \
    X(gtk_text_view_get_buffer) X(gtk_text_view_get_type) X(gtk_text_view_new) X(gtk_text_view_set_editable) \
    X(gtk_text_view_set_monospace) X(gtk_text_view_set_wrap_mode) X(gtk_widget_destroy) X(gtk_widget_event) \
    X(gtk_widget_get_type) X(gtk_widget_get_window) X(gtk_widget_grab_focus) X(gtk_widget_hide) \
    X(gtk_widget_is_sensitive) X(gtk_widget_is_visible) X(gtk_widget_set_size_request) X(gtk_widget_show_all) \
    X(gtk_window_get_focus) X(gtk_window_get_type) X(gtk_window_new) X(gtk_window_set_default_size) \
    X(gtk_window_set_deletable) X(gtk_window_set_keep_above) X(gtk_window_set_modal) X(gtk_window_set_position) \
    X(gtk_window_set_resizable) X(gtk_window_set_title) X(gtk_bin_get_child) \
    X(gtk_bin_get_type) X(gtk_widget_show) X(gtk_window_close) \
    X(g_object_unref) X(g_value_init) X(g_value_set_string) X(g_value_unset) X(g_signal_emit_by_name) \
    X(gtk_list_store_newv) X(gtk_list_store_append) X(gtk_list_store_remove) X(gtk_list_store_set_value) \
    X(gtk_tree_view_new_with_model) X(gtk_tree_view_set_headers_visible) \
    X(gtk_tree_view_insert_column_with_attributes) X(gtk_tree_view_get_selection) X(gtk_tree_view_get_type) \
    X(gtk_cell_renderer_text_new) X(gtk_tree_model_iter_nth_child) X(gtk_tree_model_get_path) \
    X(gtk_tree_model_get_type) X(gtk_tree_path_get_indices) X(gtk_tree_path_free) \
    X(gtk_tree_selection_get_selected) X(gtk_tree_selection_select_iter) X(gtk_tree_selection_unselect_all) \
    X(gtk_menu_bar_new) X(gtk_menu_new) X(gtk_menu_item_new_with_mnemonic) X(gtk_menu_item_set_submenu) \
    X(gtk_menu_item_get_submenu) X(gtk_menu_item_get_label) X(gtk_menu_item_activate) X(gtk_menu_item_get_type) \
    X(gtk_separator_menu_item_new) X(gtk_menu_shell_append) X(gtk_menu_shell_get_type) X(gtk_toolbar_new) \
    X(gtk_toolbar_set_style) X(gtk_toolbar_insert) X(gtk_toolbar_get_type) X(gtk_tool_button_new) \
    X(gtk_tool_button_set_icon_name) X(gtk_tool_button_get_label) X(gtk_tool_button_get_type) \
    X(gtk_tool_item_set_tooltip_text) X(gtk_grid_new) X(gtk_grid_set_column_spacing) X(gtk_grid_attach) \
    X(gtk_grid_get_type) X(gtk_check_button_new_with_label) X(gtk_toggle_button_get_active) \
    X(gtk_toggle_button_set_active) X(gtk_toggle_button_get_type) X(gtk_window_move) X(gtk_window_resize) \
    X(gtk_window_get_position) X(gtk_window_get_size) X(gtk_tree_selection_get_selected_rows) \
    X(gtk_tree_selection_select_path) X(gtk_tree_selection_unselect_path) X(gtk_tree_selection_set_mode) \
    X(gtk_tree_view_row_activated) X(gtk_tree_view_get_column) X(gtk_tree_view_scroll_to_cell) \
    X(gdk_seat_get_pointer) X(gdk_window_get_width) X(gdk_window_get_height)

namespace host {
// decltype(&::name) copies the exact pointer type of the header's own prototype, so the pointer's
// signature follows the installed GTK headers. The :: makes sure the global function is named and
// not something already declared in host under the same name. Being extern, this only declares the
// pointer. Each one still has to be defined exactly once in some translation unit, or every use
// fails to link. Inside host, an unqualified call such as gtk_widget_show(w) finds this variable
// before the global function and calls through it. Outside host, the same names still mean the
// header's functions.
#define DIALOGS_GTK_EXTERN(name) extern decltype(&::name) name;
// This expands to one extern pointer declaration for each listed name. The #undef that follows
// keeps the helper macro out of every file that includes this header. DIALOGS_GTK_FUNCTIONS itself
// stays defined, so it can be expanded again with other X macros.
DIALOGS_GTK_FUNCTIONS(DIALOGS_GTK_EXTERN)
#undef DIALOGS_GTK_EXTERN
} // namespace host
