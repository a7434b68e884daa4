# The web viewer: our page and standby picture, and OpenSeadragon's script and button images
# taken at build time from the npm package pinned in package.json (tools/install-deps.sh
# installs it into node_modules).
set(openseadragon_dir ${PROJECT_SOURCE_DIR}/node_modules/openseadragon/build/openseadragon)
if(NOT EXISTS ${openseadragon_dir}/openseadragon.min.js)
  message(FATAL_ERROR "OpenSeadragon is missing from ${openseadragon_dir}: run tools/install-deps.sh (npm ci)")
endif()

# The page's "Nightloom" label links to the product's site when the build names one.
if(NIGHTLOOM_HOMEPAGE_URL)
  set(NIGHTLOOM_VIEWER_TITLE "<a href=\"${NIGHTLOOM_HOMEPAGE_URL}\" target=\"_blank\" rel=\"noopener\">Nightloom</a>")
else()
  set(NIGHTLOOM_VIEWER_TITLE "Nightloom")
endif()
configure_file(web/index.html ${CMAKE_CURRENT_BINARY_DIR}/web/index.html @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/web/index.html PROPERTIES QT_RESOURCE_ALIAS index.html)
set_source_files_properties(web/waiting.jpg PROPERTIES QT_RESOURCE_ALIAS waiting.jpg)
qt_add_resources(nightloom_resources nightloom_web PREFIX /web FILES ${CMAKE_CURRENT_BINARY_DIR}/web/index.html web/waiting.jpg)

set_source_files_properties(${openseadragon_dir}/openseadragon.min.js PROPERTIES QT_RESOURCE_ALIAS openseadragon.min.js)
qt_add_resources(nightloom_resources openseadragon_script PREFIX /web FILES ${openseadragon_dir}/openseadragon.min.js)

set(web_icon_files)
foreach(button fullpage home zoomin zoomout)
  foreach(state grouphover hover pressed rest)
    set(icon ${openseadragon_dir}/images/${button}_${state}.png)
    set_source_files_properties(${icon} PROPERTIES QT_RESOURCE_ALIAS ${button}_${state}.png)
    list(APPEND web_icon_files ${icon})
  endforeach()
endforeach()
qt_add_resources(nightloom_resources openseadragon_icons PREFIX /webicons FILES ${web_icon_files})

# The browsers' favicon is the application icon.
set_source_files_properties(web/favicon.ico PROPERTIES QT_RESOURCE_ALIAS nightloom_logo.ico)
qt_add_resources(nightloom_resources web_favicon PREFIX /icons FILES web/favicon.ico)
