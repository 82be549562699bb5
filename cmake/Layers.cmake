# The layers of the sources under src/, from the bottom up. A file belongs to
# the first layer one of whose patterns (regular expressions on its path
# relative to src/) matches it. A file may include headers of its own layer and
# of every layer of a lower rank; layers of one rank are peers and include
# nothing of each other.
#
#   base             platform stand-ins and every subsystem's pure rules
#   ui_kit           the widget kit every window shares
#   editor_windows   the photo editor, opened by the format window and the designer
#   order_windows    the folder scan, the format and pick-up windows
#   lab_windows      the login, the sending window and the send run
#   disc_windows     the disc and archive windows
#   compose_windows  the gadget designer and the calendar and card composer
#   app_windows      the main window, the option dialogs, the minor windows and
#                    the order's road between the windows
set(ZK_LAYERS base ui_kit editor_windows order_windows lab_windows disc_windows compose_windows app_windows)
set(ZK_LAYER_base_RANK 0)
set(ZK_LAYER_base_PATHS "^platform/" "^[a-z]+/rules/")
set(ZK_LAYER_ui_kit_RANK 1)
set(ZK_LAYER_ui_kit_PATHS "^widgets/")
set(ZK_LAYER_editor_windows_RANK 2)
set(ZK_LAYER_editor_windows_PATHS "^compose/(Edycja|EditorViews|EditorHost)\\.")
set(ZK_LAYER_order_windows_RANK 3)
set(ZK_LAYER_order_windows_PATHS "^order/")
set(ZK_LAYER_lab_windows_RANK 4)
set(ZK_LAYER_lab_windows_PATHS "^lab/")
set(ZK_LAYER_disc_windows_RANK 5)
set(ZK_LAYER_disc_windows_PATHS "^disc/")
set(ZK_LAYER_compose_windows_RANK 5)
set(ZK_LAYER_compose_windows_PATHS "^compose/")
set(ZK_LAYER_app_windows_RANK 6)
set(ZK_LAYER_app_windows_PATHS "^app/")

# Sets out_var to the layer of `path` (relative to src/), or to "" when none.
function(zk_layer_of path out_var)
  foreach(layer IN LISTS ZK_LAYERS)
    foreach(pattern IN LISTS ZK_LAYER_${layer}_PATHS)
      if(path MATCHES "${pattern}")
        set(${out_var} ${layer} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out_var} "" PARENT_SCOPE)
endfunction()
