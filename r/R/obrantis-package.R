#' obrantis: capture-recapture data to model scripts
#'
#' The converter of the `obrantis` command line, in R. [obrantis_convert()]
#' converts a capture-history file; [obrantis_import()] reads capture
#' histories in the shapes field data are kept in; [obrantis_histories()]
#' converts histories held in a data frame or a matrix, read by their
#' columns; [obrantis_captures()] converts a data frame of one row per
#' capture; [write_script()] writes a model script where you choose. Every
#' failure is an `obrantis_error`, every warning an `obrantis_warning`. Nothing is written unless you ask
#' for it, and only to the file you name. See
#' `vignette("field-data", package = "obrantis")` for a first session.
#'
#' @keywords internal
#' @useDynLib obrantis, .registration = TRUE
#' @importFrom utils head
"_PACKAGE"
