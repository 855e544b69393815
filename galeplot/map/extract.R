# Makes coast.txt, the outlines the hurricane map picture is drawn from, out of the Natural
# Earth 1:50m data in the Debian package r-cran-rnaturalearthdata. Run by hand, never by the
# build (see README.md):
#
#   Rscript galeplot/map/extract.R > galeplot/map/coast.txt
#
# Every outline is cut to a box a degree outside the map's frame, so lines run on to the frame
# edge, and then thinned with Douglas-Peucker to about 0.05 degree, half a pixel of the map.

suppressMessages({
  library(sp)
  library(rnaturalearthdata)
})

box <- c(west = -100, east = -39, south = 4, north = 36)
tolerance <- 0.05

# --- Cutting a polyline to the box (Liang-Barsky on each segment) -------------------------

# The part of segment p-q inside the box, as the pair of parameters (t0, t1), or NULL.
clip_segment <- function(p, q) {
  d <- q - p
  t0 <- 0
  t1 <- 1
  edges <- list(
    c(-d[1], p[1] - box[["west"]]), c(d[1], box[["east"]] - p[1]),
    c(-d[2], p[2] - box[["south"]]), c(d[2], box[["north"]] - p[2]))
  for (e in edges) {
    if (e[1] == 0) {
      if (e[2] < 0) return(NULL)
    } else {
      r <- e[2] / e[1]
      if (e[1] < 0) t0 <- max(t0, r) else t1 <- min(t1, r)
    }
  }
  if (t0 > t1) NULL else c(t0, t1)
}

# The pieces of a polyline (an n x 2 matrix of lon, lat) that lie inside the box.
clip_polyline <- function(xy) {
  inside <- xy[, 1] >= box[["west"]] & xy[, 1] <= box[["east"]] &
    xy[, 2] >= box[["south"]] & xy[, 2] <= box[["north"]]
  if (all(inside)) return(list(xy))
  if (nrow(xy) < 2) return(list())
  pieces <- list()
  current <- NULL
  for (i in seq_len(nrow(xy) - 1)) {
    p <- xy[i, ]
    q <- xy[i + 1, ]
    t <- clip_segment(p, q)
    if (is.null(t)) {
      if (!is.null(current)) pieces[[length(pieces) + 1]] <- current
      current <- NULL
      next
    }
    a <- p + t[1] * (q - p)
    b <- p + t[2] * (q - p)
    if (is.null(current) || t[1] > 0) {
      if (!is.null(current)) pieces[[length(pieces) + 1]] <- current
      current <- rbind(a, b)
    } else {
      current <- rbind(current, b)
    }
    if (t[2] < 1) {
      pieces[[length(pieces) + 1]] <- current
      current <- NULL
    }
  }
  if (!is.null(current)) pieces[[length(pieces) + 1]] <- current
  lapply(pieces, function(m) unname(m))
}

# --- Douglas-Peucker thinning ----------------------------------------------------------------

# Distance of each point in xy from the line through a and b (from a itself when a == b, as at
# the closing point of an island's ring).
distance_from_line <- function(xy, a, b) {
  d <- b - a
  len <- sqrt(sum(d^2))
  if (len == 0) return(sqrt((xy[, 1] - a[1])^2 + (xy[, 2] - a[2])^2))
  abs(d[1] * (xy[, 2] - a[2]) - d[2] * (xy[, 1] - a[1])) / len
}

simplify <- function(xy) {
  n <- nrow(xy)
  if (n <= 2) return(xy)
  keep <- logical(n)
  keep[c(1, n)] <- TRUE
  stack <- list(c(1, n))
  while (length(stack) > 0) {
    span <- stack[[length(stack)]]
    stack[[length(stack)]] <- NULL
    first <- span[1]
    last <- span[2]
    if (last - first < 2) next
    middle <- (first + 1):(last - 1)
    dist <- distance_from_line(xy[middle, , drop = FALSE], xy[first, ], xy[last, ])
    worst <- which.max(dist)
    if (dist[worst] > tolerance) {
      split <- middle[worst]
      keep[split] <- TRUE
      stack[[length(stack) + 1]] <- c(first, split)
      stack[[length(stack) + 1]] <- c(split, last)
    }
  }
  xy[keep, , drop = FALSE]
}

near_box <- function(bb) {
  bb[1, 2] >= box[["west"]] && bb[1, 1] <= box[["east"]] &&
    bb[2, 2] >= box[["south"]] && bb[2, 1] <= box[["north"]]
}

# --- Lines shared between neighbouring polygons ------------------------------------------------

# The rings of every polygon feature near the box, each as list(owner, xy).
rings_of <- function(polygons) {
  rings <- list()
  for (k in seq_along(polygons@polygons)) {
    for (part in polygons@polygons[[k]]@Polygons) {
      xy <- part@coords
      if (!near_box(rbind(range(xy[, 1]), range(xy[, 2])))) next
      rings[[length(rings) + 1]] <- list(owner = k, xy = xy)
    }
  }
  rings
}

segment_keys <- function(xy) {
  pt <- sprintf("%.6f,%.6f", xy[, 1], xy[, 2])
  a <- pt[-length(pt)]
  b <- pt[-1]
  ifelse(a < b, paste(a, b), paste(b, a))
}

# The boundaries between two features: a ring segment counts when another feature's ring has
# the same segment (Natural Earth gives neighbours the very same vertices along a shared
# boundary). Each shared segment is written once, chained into runs along the first ring met.
shared_boundaries <- function(polygons) {
  rings <- rings_of(polygons)
  keys <- lapply(rings, function(r) segment_keys(r$xy))
  all_keys <- unlist(keys)
  owners <- unlist(mapply(function(r, k) rep(r$owner, length(k)), rings, keys, SIMPLIFY = FALSE))
  owner_count <- tapply(owners, all_keys, function(o) length(unique(o)))
  shared <- names(owner_count)[owner_count >= 2]
  written <- new.env(hash = TRUE)
  lines <- list()
  for (i in seq_along(rings)) {
    xy <- rings[[i]]$xy
    k <- keys[[i]]
    take <- k %in% shared
    if (!any(take)) next
    take <- take & !vapply(k, function(key) exists(key, envir = written, inherits = FALSE), TRUE)
    for (key in k[take]) assign(key, TRUE, envir = written)
    # Start the walk at a segment not taken, so a run that wraps past the ring's start stays one.
    n <- length(k)
    start <- if (all(take)) 1 else which(!take)[1]
    order <- ((seq_len(n) + start - 2) %% n) + 1
    run <- NULL
    for (s in order) {
      if (take[s]) {
        if (is.null(run)) run <- xy[s, , drop = FALSE]
        run <- rbind(run, xy[s + 1, ])
      } else if (!is.null(run)) {
        lines[[length(lines) + 1]] <- run
        run <- NULL
      }
    }
    if (!is.null(run)) lines[[length(lines) + 1]] <- run
  }
  lines
}

line_features <- function(lines) {
  out <- list()
  for (feature in lines@lines) {
    for (part in feature@Lines) {
      xy <- part@coords
      if (near_box(rbind(range(xy[, 1]), range(xy[, 2])))) out[[length(out) + 1]] <- xy
    }
  }
  out
}

# --- Writing ---------------------------------------------------------------------------------

write_section <- function(name, polylines) {
  cat("\n", name, "\n", sep = "")
  for (xy in polylines) {
    for (piece in clip_polyline(xy)) {
      thin <- simplify(piece)
      cat("\n")
      cat(sprintf("%.2f %.2f\n", thin[, 1], thin[, 2]), sep = "")
    }
  }
}

states <- rnaturalearthdata::states50
states <- states[states@data$admin == "United States of America", ]

cat(
  "# Outlines for the hurricane map picture: Natural Earth 1:50m (public domain), from the",
  "# Debian package r-cran-rnaturalearthdata; made by extract.R, see README.md.",
  "#",
  "# A line \"coastline\", \"border\" (between countries) or \"state\" (between US states) starts",
  "# a section; the polylines of the section follow it, each a block of \"longitude latitude\"",
  "# lines in degrees (west and south negative), blocks separated by blank lines. Lines that",
  "# begin with '#' are comments. Outlines are cut to longitude -100 to -39, latitude 4 to 36.",
  sep = "\n")
write_section("coastline", line_features(rnaturalearthdata::coastline50))
write_section("border", shared_boundaries(rnaturalearthdata::countries50))
write_section("state", shared_boundaries(states))
