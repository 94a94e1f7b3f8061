#' European dipper capture histories
#'
#' Capture histories of the European dipper (*Cinclus cinclus*) in eastern
#' France, 1981-1987: seven yearly sampling periods, 294 birds (153 females,
#' 141 males). The field's standard teaching data.
#'
#' @format A data frame of 55 rows, one for each history and sex, in the
#'   order of the published file:
#' \describe{
#'   \item{history}{the capture history, one character a year from 1981:
#'     `"1"` caught, `"0"` not caught.}
#'   \item{sex}{`Female` or `Male`.}
#'   \item{count}{the number of birds of that sex with that history.}
#' }
#' @source Lebreton, J.-D., Burnham, K. P., Clobert, J. and Anderson, D. R.
#'   (1992) Modeling survival and testing biological hypotheses using marked
#'   animals: a unified approach with case studies. *Ecological Monographs*
#'   62, 67-118; data collected by G. Marzolin. The published capture-history
#'   file, one bird a line with a count of males and one of females, is
#'   `system.file("extdata", "ed.inp", package = "obrantis")`; the script that
#'   made this data set from it is in the package's sources (`data-raw/`).
#' @examples
#' head(dipper)
#' tapply(dipper$count, dipper$sex, sum)
#' obrantis_histories(dipper, group = c(sex = "Male"), title = "European dipper, males")
"dipper"
